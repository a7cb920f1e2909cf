#include "text/text_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

std::string NativePath(TextView path) { return ToUtf8(path); }

SafeFileWriter::~SafeFileWriter() { Abort(); }

bool SafeFileWriter::Fail(int err) {
    if (error_.empty()) error_ = std::strerror(err);
    Abort();
    return false;
}

bool SafeFileWriter::Open(TextView path) {
    Abort();
    error_.clear();
    target_ = NativePath(path);
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    const auto slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::random_device device;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_ = folder + "." + base + ".tmp" + std::to_string(device() % 1000000u);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) break;
    }
    const int err = errno;
    temp_.clear();
    return Fail(err);
}

bool SafeFileWriter::Write(const void* data, size_t size) {
    if (fd_ < 0) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SafeFileWriter::Commit() {
    if (fd_ < 0) return false;
    if (::fsync(fd_) != 0) return Fail(errno);
    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) (void)::fchmod(fd_, st.st_mode & 07777);
    else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd_, 0666 & ~mask);
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        return Fail(errno);
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
    temp_.clear();
    const auto slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

void SafeFileWriter::Abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool Utf16FileWriter::Open(TextView path) {
    buffer_.clear();
    ok_ = file_.Open(path);
    if (ok_) {
        buffer_.push_back(0xFF);
        buffer_.push_back(0xFE);
    }
    return ok_;
}

void Utf16FileWriter::Put(char16_t unit) {
    buffer_.push_back(static_cast<unsigned char>(unit & 0xFF));
    buffer_.push_back(static_cast<unsigned char>(unit >> 8));
}

void Utf16FileWriter::Flush() {
    if (ok_ && !buffer_.empty()) ok_ = file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void Utf16FileWriter::Write(TextView text) {
    if (!ok_) return;
    for (char16_t c : text) {
        if (c == u'\n') Put(u'\r');
        Put(c);
    }
    if (buffer_.size() >= (1u << 16)) Flush();
}

void Utf16FileWriter::Write(std::string_view ascii) {
    if (!ok_) return;
    for (char c : ascii) {
        if (c == '\n') Put(u'\r');
        Put(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    if (buffer_.size() >= (1u << 16)) Flush();
}

bool Utf16FileWriter::Commit() {
    Flush();
    if (!ok_) return false;
    return file_.Commit();
}

Utf16LineReader::~Utf16LineReader() {
    if (file_) std::fclose(file_);
}

bool Utf16LineReader::Open(TextView path) {
    if (file_) std::fclose(file_);
    const std::string native = NativePath(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    file_ = std::fopen(native.c_str(), "rb");
    if (!file_) return false;
    buffer_.assign(1 << 16, 0);
    pos_ = end_ = 0;
    eof_ = false;
    pendingUtf8_.clear();
    encoding_ = Encoding::Utf16Le;
    Fill();
    if (end_ - pos_ >= 3 && buffer_[pos_] == 0xEF && buffer_[pos_ + 1] == 0xBB && buffer_[pos_ + 2] == 0xBF) {
        encoding_ = Encoding::Utf8;
        pos_ += 3;
    } else if (end_ - pos_ >= 2 && buffer_[pos_] == 0xFF && buffer_[pos_ + 1] == 0xFE) {
        pos_ += 2;
    } else if (end_ - pos_ >= 2 && buffer_[pos_] == 0xFE && buffer_[pos_ + 1] == 0xFF) {
        encoding_ = Encoding::Utf16Be;
        pos_ += 2;
    }
    return true;
}

bool Utf16LineReader::Fill() {
    if (eof_ || !file_) return false;
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    const size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    if (n == 0) eof_ = true;
    end_ += n;
    return n > 0;
}

bool Utf16LineReader::NextUnit(char16_t& unit) {
    if (!pendingUtf8_.empty()) {
        unit = pendingUtf8_.front();
        pendingUtf8_.erase(0, 1);
        return true;
    }
    const size_t need = encoding_ == Encoding::Utf8 ? 4 : 2;
    if (end_ - pos_ < need) Fill();
    if (encoding_ != Encoding::Utf8) {
        if (end_ - pos_ < 2) return false;  // a trailing odd byte is no code unit
        const unsigned char a = buffer_[pos_], b = buffer_[pos_ + 1];
        pos_ += 2;
        unit = encoding_ == Encoding::Utf16Le ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
        return true;
    }
    if (end_ == pos_) return false;
    // Decode one UTF-8 sequence; invalid bytes become U+FFFD one at a time.
    const unsigned char b0 = buffer_[pos_];
    size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 1;
    if (len > end_ - pos_) len = 1;
    const std::string_view seq(reinterpret_cast<const char*>(buffer_.data() + pos_), len);
    Text decoded = FromUtf8(seq);
    if (decoded.size() != 1 && !(decoded.size() == 2 && len == 4)) {
        decoded = u"\uFFFD";
        len = 1;
    } else if (decoded == u"\uFFFD" && len > 1) {
        len = 1;
    }
    pos_ += len;
    unit = decoded[0];
    pendingUtf8_.assign(decoded, 1);
    return true;
}

bool Utf16LineReader::ReadLine(Text& line) {
    line.clear();
    char16_t unit = 0;
    bool any = false;
    while (NextUnit(unit)) {
        any = true;
        if (unit == u'\n') break;
        line.push_back(unit);
    }
    if (!any) return false;
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    return true;
}

}  // namespace tarnwick
