#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>

namespace korvane::testing {

// While it lives, collects the Qt messages (warnings included) that contain `needle`; every
// message still reaches the handler installed before it. One catcher at a time.
class QtMessageCatcher
{
public:
    explicit QtMessageCatcher(QString needle)
    {
        s_needle = std::move(needle);
        s_caught.clear();
        s_previous = qInstallMessageHandler(&QtMessageCatcher::handle);
    }
    ~QtMessageCatcher() { qInstallMessageHandler(s_previous); }
    QtMessageCatcher(const QtMessageCatcher &) = delete;
    QtMessageCatcher &operator=(const QtMessageCatcher &) = delete;

    const QStringList &caught() const { return s_caught; }
    std::string report() const { return s_caught.join(QLatin1Char('\n')).toStdString(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.contains(s_needle)) {
            s_caught.append(text);
        }
        if (s_previous) {
            s_previous(type, context, text);
        }
    }

    inline static QString s_needle;
    inline static QStringList s_caught;
    inline static QtMessageHandler s_previous = nullptr;
};

} // namespace korvane::testing
