#include "app/SerbianLanguage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTranslator>

namespace korvel::console {
namespace {

// Qt's file dialog shows sizes and dates in the process's own locale (its environment's, English
// or C here) and file types from the MIME database, whose Serbian is Cyrillic. This view of its
// model shows them in Serbian Latin: sizes with a decimal comma, dates as dd.mm.gggg like every
// date of the console, and a file's type by its extension ("PDF datoteka").
class TSerbianFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case kSizeColumn:
            return info.isFile() ? QLocale().formattedDataSize(info.size()) : QString();
        case kTypeColumn:
            if (info.isFile() && !info.suffix().isEmpty())
                return QStringLiteral("%1 datoteka").arg(info.suffix().toUpper());
            if (info.isFile())
                return QCoreApplication::translate("QAbstractFileIconProvider", "File");
            break; // a folder or a drive: the model's translated text
        case kDateColumn:
            return QLocale().toString(files->lastModified(source),
                                      QStringLiteral("dd.MM.yyyy HH:mm"));
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // The columns of QFileSystemModel.
    static constexpr int kSizeColumn = 1;
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
};

// Gives every file dialog the Serbian view of its model before it is first shown.
class TFileDialogLanguage final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched);
                dialog != nullptr && dialog->proxyModel() == nullptr)
                dialog->setProxyModel(new TSerbianFileColumns(dialog));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool InstallSerbianLanguage(QCoreApplication &app)
{
    // Serbian alone would mean the Cyrillic script.
    const QLocale serbian(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    QLocale::setDefault(serbian);
    app.installEventFilter(new TFileDialogLanguage(&app));
    auto *translator = new QTranslator(&app);
    if (!translator->load(serbian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QStringLiteral(":/i18n"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace korvel::console
