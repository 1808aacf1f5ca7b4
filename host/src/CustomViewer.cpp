/*
 * Drives a viewer pane through its TCustomPane base and adds the frame's commands to it. Load here
 * ignores its snap-in.
 */
#include "host/CustomViewer.h"

namespace korvel {

TCustomViewer::TCustomViewer(IConsole *console) : TCustomPane(console) {}

TCustomViewer::~TCustomViewer() = default;

void TCustomViewer::Load(ISnapin * /*snapin*/) {}

void TCustomViewer::Hide() { HideFrame(); }

void TCustomViewer::Show()
{
    // The commands are enabled only when ShowFrame reports success, which is also what lets
    // Frame() be dereferenced here.
    if (ShowFrame())
        Frame()->EnableCommands();
}

widgets::TActionList *TCustomViewer::GetActionList()
{
    TCustomViewerForm *frame = Frame();
    // Null while there is no frame. Otherwise the list is a member of the frame, so the pointer
    // must not be kept longer than the frame lives.
    return frame ? &frame->ActionList : nullptr;
}

QWidget *TCustomViewer::GetFrame() { return Frame(); }

} // namespace korvel
