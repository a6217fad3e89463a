#include "store/ShownPath.h"

#include <filesystem>
#include <vector>

namespace store {

namespace {

// Byte offsets where the UTF-8 characters of text start.
std::vector<std::size_t> characterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    return starts;
}

// With atSeparators, a path is cut between whole folder names where its parts allow it.
std::string elidedInTheMiddle(const std::string& text, std::size_t limit, bool atSeparators = false) {
    const auto starts = characterStarts(text);
    if (starts.size() <= limit || limit < 3)
        return text;
    // The end holds the file's name, the part a user looks for: it keeps the larger share.
    const std::size_t head = (limit - 1) * 2 / 5;
    const std::size_t tail = limit - 1 - head;
    std::size_t headEnd = starts[head];
    std::size_t tailStart = starts[starts.size() - tail];
    if (atSeparators) {
        if (const auto slash = text.rfind('/', headEnd - 1); slash != std::string::npos && slash > 1)
            headEnd = slash + 1;
        if (const auto slash = text.find('/', tailStart); slash != std::string::npos)
            tailStart = slash;
    }
    return text.substr(0, headEnd) + "…" + text.substr(tailStart);
}

} // namespace

std::string shownPath(const std::string& path, const std::string& home, std::size_t limit) {
    std::string shown = path;
    std::string base = home;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base.size() > 1 && shown.compare(0, base.size(), base) == 0 &&
        (shown.size() == base.size() || shown[base.size()] == '/'))
        shown = "~" + shown.substr(base.size());
    return elidedInTheMiddle(shown, limit, true);
}

std::string shownFileName(const std::string& path, std::size_t limit) {
    return elidedInTheMiddle(std::filesystem::path(path).filename().string(), limit);
}

} // namespace store
