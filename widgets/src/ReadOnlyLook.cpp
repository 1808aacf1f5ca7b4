#include "widgets/ReadOnlyLook.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace widgets {
namespace {

constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive,
                                            QPalette::Disabled};

// Keeps a field's background on its button face while the look is on: every palette change
// that reaches the field (its own, its window's, the application's) lays the face on again.
class ReadOnlyLook : public QObject {
public:
    explicit ReadOnlyLook(QWidget *field) : QObject(field), field_(field)
    {
        setObjectName(QStringLiteral("ReadOnlyLook"));
        field->installEventFilter(this);
    }

    void setOn(bool on)
    {
        if (on == on_)
            return;
        if (on) {
            // The palette as the field's owner left it: what the look gives back.
            own_ = field_->palette();
            on_ = true;
            apply();
        } else {
            on_ = false;
            field_->setPalette(own_);
        }
    }
    bool on() const { return on_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == field_ && event->type() == QEvent::PaletteChange && on_)
            apply();
        return false;
    }

private:
    // Sets the background only where it differs, so the change it causes ends here.
    void apply()
    {
        QPalette p = field_->palette();
        bool differs = false;
        for (const QPalette::ColorGroup group : kGroups) {
            const QBrush face = p.brush(group, QPalette::Button);
            if (p.brush(group, QPalette::Base) != face) {
                p.setBrush(group, QPalette::Base, face);
                differs = true;
            }
        }
        if (differs)
            field_->setPalette(p);
    }

    QWidget *field_;
    QPalette own_;
    bool on_ = false;
};

ReadOnlyLook *lookOf(const QWidget *field)
{
    return field->findChild<ReadOnlyLook *>(QStringLiteral("ReadOnlyLook"),
                                            Qt::FindDirectChildrenOnly);
}

} // namespace

void SetReadOnlyLook(QWidget *field, bool readOnly)
{
    ReadOnlyLook *look = lookOf(field);
    if (look == nullptr) {
        if (!readOnly)
            return;
        look = new ReadOnlyLook(field);
    }
    look->setOn(readOnly);
}

bool HasReadOnlyLook(const QWidget *field)
{
    const ReadOnlyLook *look = lookOf(field);
    return look != nullptr && look->on();
}

} // namespace widgets
