#include "shell/viewer_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace korvane {

namespace {

// Qt's Slovenian texts. Slovenian has no split-up "qtbase" catalog, only the older all-in-one
// "qt" catalog, which keeps the standard buttons' texts under the dialog button box, where Qt 5
// kept them; Qt 6 asks for them under the platform theme.
class QtSlovenianTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
        int n) const override
    {
        const QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0) {
            return QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        }
        return text;
    }
};

} // namespace

bool installViewerLocale(QCoreApplication &app)
{
    const QLocale slovenian(QLocale::Slovenian, QLocale::Slovenia);
    QLocale::setDefault(slovenian);
    const QString name = QStringLiteral("viewer-qt-slovenian-texts");
    if (app.findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly)) {
        return true;
    }
    auto *translator = new QtSlovenianTexts(&app);
    translator->setObjectName(name);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const bool loaded =
        translator->load(slovenian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
        || translator->load(slovenian, QStringLiteral("qt"), QStringLiteral("_"), folder);
    if (!loaded) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

} // namespace korvane
