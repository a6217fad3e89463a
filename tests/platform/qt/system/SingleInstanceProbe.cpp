// One start of Dorvane as far as the instance goes: claims the instance for the folder in argv[1],
// handing over the file in argv[2]. The process that becomes the instance writes "instance" and every
// file handed to it into the log argv[3], and ends once argv[4] requests arrived (or after 20 s).
#include "platform/qt/system/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 5)
        return 64;
    platform::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    switch (instance.claim({QString::fromLocal8Bit(argv[2])}, 10000)) {
    case platform::SingleInstance::Claim::handedOver:
        return 0;
    case platform::SingleInstance::Claim::noAnswer:
        return 2;
    case platform::SingleInstance::Claim::instance:
        break;
    }
    QFile log(QString::fromLocal8Bit(argv[3]));
    if (!log.open(QIODevice::Append))
        return 3;
    log.write("instance\n");
    log.flush();
    int left = std::atoi(argv[4]);
    if (!instance.listen([&](const QStringList& files) {
            for (const QString& file : files)
                log.write(QFile::encodeName(file) + '\n');
            log.flush();
            if (--left <= 0)
                QCoreApplication::quit();
        }))
        return 4;
    QTimer::singleShot(20000, &application, &QCoreApplication::quit);
    return left <= 0 ? 0 : application.exec();
}
