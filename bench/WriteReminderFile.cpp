// write-reminder-file PATH COUNT [settings]: the benchmarks' queue of COUNT reminders as Dorvane writes
// it, a reminder file (a keyed archive), or with "settings" the arrays as the settings file holds them.
#include "QueueOfReminders.h"
#include "plist/BinaryPlist.h"
#include "plist/KeyedArchive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "settings") != 0)) {
        std::fprintf(stderr, "usage: write-reminder-file PATH COUNT [settings]\n");
        return 2;
    }
    const plist::Value queue = bench::dataDictionary(std::atoi(argv[2]));
    const plist::Data bytes = argc == 4 ? plist::writeBinaryPropertyList(queue) : plist::keyedArchive(queue);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
