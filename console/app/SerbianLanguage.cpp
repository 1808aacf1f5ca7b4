/*
 * Sets the default locale before looking for its qtbase translation, so numbers and dates follow
 * it even when the translation fails to load.
 */
#include "app/SerbianLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace korvel::console {

bool InstallSerbianLanguage(QCoreApplication &app)
{
    // Serbian alone would mean the Cyrillic script.
    const QLocale serbian(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    QLocale::setDefault(serbian);
    // The application owns the translator, because installTranslator keeps only the pointer.
    auto *translator = new QTranslator(&app);
    if (!translator->load(serbian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QStringLiteral(":/i18n"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace korvel::console
