#include "platform/qt/system/SingleInstance.h"

#include "QtTestApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::SingleInstance;
using testing_support::qtApplication;
using testing_support::runUntil;

namespace {

struct Requests {
    std::vector<QStringList> received;
    SingleInstance::Handler handler() {
        return [this](const QStringList& files) { received.push_back(files); };
    }
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApplication();
        ASSERT_TRUE(folder.isValid());
        socket = folder.filePath("dorvane.socket");
    }
    QTemporaryDir folder;
    QString socket;
};

} // namespace

TEST_F(SingleInstanceTest, TheFirstInstanceFindsNobodyAndListens) {
    SingleInstance first(socket);
    EXPECT_FALSE(first.handOver({}, 300));
    Requests requests;
    EXPECT_TRUE(first.listen(requests.handler()));
}

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesOverAsAbsolutePaths) {
    SingleInstance first(socket);
    Requests requests;
    ASSERT_TRUE(first.listen(requests.handler()));

    SingleInstance second(socket);
    EXPECT_TRUE(second.handOver({}));
    ASSERT_TRUE(runUntil([&] { return requests.received.size() == 1; }));
    EXPECT_TRUE(requests.received[0].isEmpty()); // just come forward

    EXPECT_TRUE(second.handOver({"/data/week.dorvane", "relative name.dorvane"}));
    ASSERT_TRUE(runUntil([&] { return requests.received.size() == 2; }));
    EXPECT_EQ(requests.received[1],
              (QStringList{"/data/week.dorvane", QDir::current().absoluteFilePath("relative name.dorvane")}));
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedInstanceIsReplaced) {
    QFile stale(socket);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstance instance(socket);
    EXPECT_FALSE(instance.handOver({}, 300));
    Requests requests;
    EXPECT_TRUE(instance.listen(requests.handler()));
    EXPECT_TRUE(SingleInstance(socket).handOver({}));
    EXPECT_TRUE(runUntil([&] { return requests.received.size() == 1; }));
}
