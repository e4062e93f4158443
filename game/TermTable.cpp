#include "game/TermTable.h"

#include <cstdio>
#include <mutex>

#include "app/Common.h"
#include "resources/IniFile.h"

namespace Kavo {

namespace {

std::mutex gTermTableLock;
TermTable* gTermTable = nullptr;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads at most two digits at text[i]; false when a third follows.
bool SkipNumber(const std::string& text, size_t& i) {
    int n = 0;
    while (i < text.size() && IsDigit(text[i])) {
        if (++n > 2) return false;
        ++i;
    }
    return true;
}

// One conversion starting at text[i] == '%'. Appends its output and moves i
// past it; false when the conversion is not one FormatTerm accepts.
bool FormatOne(const std::string& text, size_t& i, const std::vector<TermArg>& args,
               size_t& nextArg, std::string& out) {
    const size_t start = i++;
    if (i < text.size() && text[i] == '%') {
        out += '%';
        ++i;
        return true;
    }
    bool onlyMinus = true;
    while (i < text.size() && (text[i] == '-' || text[i] == '0' || text[i] == '+' || text[i] == ' ')) {
        if (text[i] != '-') onlyMinus = false;
        ++i;
    }
    if (!SkipNumber(text, i)) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!SkipNumber(text, i)) return false;
    }
    if (i >= text.size()) return false;
    const char conv = text[i++];
    if (nextArg >= args.size()) return false;
    const TermArg& arg = args[nextArg++];
    // The conversion was checked piece by piece, so it is a safe format of
    // one argument of the matching type, at most 99 wide.
    const std::string spec = text.substr(start, i - start);
    char buffer[256];
    int n;
    if (conv == 'd' || conv == 'i' || conv == 'u') {
        const int* value = std::get_if<int>(&arg);
        if (value == nullptr) return false;
        n = std::snprintf(buffer, sizeof buffer, spec.c_str(), *value);
    } else if (conv == 's') {
        const std::string* value = std::get_if<std::string>(&arg);
        if (value == nullptr || !onlyMinus) return false;
        // Written in two steps so a long text is not cut to the buffer.
        const std::string head = spec.substr(0, spec.size() - 1);
        std::string padded = *value;
        size_t dot = head.find('.');
        if (dot != std::string::npos) {
            size_t precision = size_t(std::atoi(head.c_str() + dot + 1));
            if (padded.size() > precision) padded.resize(precision);
        }
        size_t width = 0;
        size_t w = 1;
        while (w < head.size() && head[w] == '-') ++w;
        width = size_t(std::atoi(head.c_str() + w));
        if (padded.size() < width) {
            if (head.find('-') != std::string::npos) padded.append(width - padded.size(), ' ');
            else padded.insert(0, width - padded.size(), ' ');
        }
        out += padded;
        return true;
    } else {
        return false;
    }
    if (n < 0) return false;
    out.append(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
    return true;
}

}  // namespace

TermTable* TermTable::Instance() {
    std::lock_guard<std::mutex> lock(gTermTableLock);
    if (gTermTable == nullptr) gTermTable = new TermTable();
    return gTermTable;
}

void TermTable::Release() {
    std::lock_guard<std::mutex> lock(gTermTableLock);
    delete gTermTable;
    gTermTable = nullptr;
}

bool TermTable::Load(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    if (file.sections.empty()) return false;
    for (const auto& section : file.sections)
        for (const auto& key : section.second.keys) mTexts[key.first] = Trim(key.second.value);
    return true;
}

std::string TermTable::GetText(const std::string& key) const {
    auto it = mTexts.find(key);
    return it == mTexts.end() ? key : it->second;
}

std::string FormatTerm(const std::string& text, const std::vector<TermArg>& args) {
    std::string out;
    size_t nextArg = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        if (!FormatOne(text, i, args, nextArg, out)) return text;
    }
    return out;
}

}  // namespace Kavo
