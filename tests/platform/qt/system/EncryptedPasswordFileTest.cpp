#include "platform/qt/system/EncryptedPasswordFile.h"

#include "TemporaryFolder.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::EncryptedPasswordFile;
using Status = EncryptedPasswordFile::Result::Status;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void overwrite(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

class EncryptedPasswordFileTest : public ::testing::Test {
protected:
    testing_support::TemporaryFolder temporary;
    EncryptedPasswordFile file{temporary / "data/dorvane"};
};

TEST_F(EncryptedPasswordFileTest, StoresAndReadsWithoutTheBytesInClear) {
    EXPECT_EQ(file.read().status, Status::Absent);
    for (const std::string& password :
         {std::string("correct horse ✓ battery"), std::string(300, 'x'), std::string("a\0b", 3)}) {
        ASSERT_EQ(file.store(password).status, Status::Done);
        auto read = file.read();
        ASSERT_EQ(read.status, Status::Done);
        EXPECT_EQ(read.password, password);
        EXPECT_EQ(contentOf(file.passwordFile()).find(password), std::string::npos);
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.passwordFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.keyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.keyFile().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(EncryptedPasswordFileTest, AFolderOthersCouldReadIsMadePrivateAtEveryWrite) {
    fs::create_directories(file.passwordFile().parent_path());
    ASSERT_EQ(::chmod(file.passwordFile().parent_path().c_str(), 0755), 0); // made by someone else
    ASSERT_EQ(file.store("secret").status, Status::Done);
    struct stat info {};
    ASSERT_EQ(::stat(file.passwordFile().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(EncryptedPasswordFileTest, TheSameValueSealsDifferentlyEachTime) {
    ASSERT_EQ(file.store("same").status, Status::Done);
    const std::string first = contentOf(file.passwordFile());
    ASSERT_EQ(file.store("same").status, Status::Done);
    EXPECT_NE(contentOf(file.passwordFile()), first) << "a fresh nonce per write";
}

TEST_F(EncryptedPasswordFileTest, TamperingOrALostKeyReadsAsAFailureNeverAsAnotherPassword) {
    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"a flipped ciphertext byte",
         [&] {
             std::string sealed = contentOf(file.passwordFile());
             sealed[sealed.size() - 20] ^= 1;
             overwrite(file.passwordFile(), sealed);
         }},
        {"a flipped header byte",
         [&] {
             std::string sealed = contentOf(file.passwordFile());
             sealed[4] = 2;
             overwrite(file.passwordFile(), sealed);
         }},
        {"a truncated file",
         [&] { overwrite(file.passwordFile(), contentOf(file.passwordFile()).substr(0, 20)); }},
        {"a lost key", [&] { fs::remove(file.keyFile()); }},
        {"another key", [&] { overwrite(file.keyFile(), std::string(32, 'k')); }},
        {"a short key", [&] { overwrite(file.keyFile(), "short"); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        ASSERT_EQ(file.store("the real one").status, Status::Done);
        damage.apply();
        auto read = file.read();
        EXPECT_EQ(read.status, Status::Failed);
        EXPECT_EQ(read.password, "");
        EXPECT_FALSE(read.error.empty());
        ASSERT_EQ(file.store("replaced").status, Status::Done) << "storing again starts over";
        EXPECT_EQ(file.read().password, "replaced");
    }
}

TEST_F(EncryptedPasswordFileTest, EraseRemovesPasswordAndKey) {
    ASSERT_EQ(file.store("gone soon").status, Status::Done);
    file.erase();
    EXPECT_FALSE(fs::exists(file.passwordFile()));
    EXPECT_FALSE(fs::exists(file.keyFile()));
    EXPECT_EQ(file.read().status, Status::Absent);
}

} // namespace
