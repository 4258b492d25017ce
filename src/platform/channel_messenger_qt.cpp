#include "platform/channel_messenger.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace korvane {

ChannelMessenger &ChannelMessenger::process()
{
    // Tasks run on the application's thread, in the order posted; none run after it has gone.
    static ChannelMessenger messenger([](Task task) {
        if (QCoreApplication *application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
        }
    });
    return messenger;
}

} // namespace korvane
