// SPDX-License-Identifier: MIT
#include "text/utf16_file_writer.h"

#include <type_traits>

namespace tarnwick {

namespace {
// Encodes text as little-endian UTF-16 into a byte buffer and passes it on in blocks to the safe
// file writer. Open must come first, since it sizes the buffer and sets ok_. Append and Flush
// share used_ and ok_; once a write fails, ok_ stays false until the next Open, so later text is
// dropped and Prepare and Commit return false.
constexpr size_t kWriteBuffer = size_t{1} << 16;
}  // namespace

bool Utf16FileWriter::Open(TextView path, const SafeFileOptions& options) {
    buffer_.resize(kWriteBuffer);
    used_ = 0;
    ok_ = file_.Open(path, options);
    if (ok_) {
        buffer_[used_++] = 0xFF;
        buffer_[used_++] = 0xFE;
    }
    return ok_;
}

void Utf16FileWriter::Flush() {
    if (ok_ && used_ > 0) ok_ = file_.Write(buffer_.data(), used_);
    used_ = 0;
}

template <typename Char>
void Utf16FileWriter::Append(const Char* text, size_t size) {
    while (ok_ && size > 0) {
        // Every unit takes at most four bytes (a line feed becomes CR LF).
        if (buffer_.size() - used_ < 4) Flush();
        // Reserving the worst case lets the loop below run without bounds checks: after the mark,
        // 65534 free bytes give room for 16383 units.
        const size_t room = (buffer_.size() - used_) / 4;
        const size_t take = size < room ? size : room;
        unsigned char* out = buffer_.data() + used_;
        for (size_t i = 0; i < take; ++i) {
            // Going through the unsigned type keeps a negative char from being sign-extended: byte
            // 0xE9 becomes 0x00E9, not 0xFFE9.
            const auto unit = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
            if (unit == u'\n') {
                *out++ = '\r';
                *out++ = 0;
            }
            *out++ = static_cast<unsigned char>(unit & 0xFF);
            *out++ = static_cast<unsigned char>(unit >> 8);
        }
        used_ = static_cast<size_t>(out - buffer_.data());
        text += take;
        size -= take;
    }
}

void Utf16FileWriter::Write(TextView text) { Append(text.data(), text.size()); }

void Utf16FileWriter::Write(std::string_view ascii) { Append(ascii.data(), ascii.size()); }

bool Utf16FileWriter::Prepare() {
    Flush();
    if (!ok_ || !file_.Prepare()) {
        file_.Abort();
        ok_ = false;
        return false;
    }
    return true;
}

bool Utf16FileWriter::Commit() {
    if (!Prepare()) return false;
    ok_ = false;  // one Open, one Commit
    return file_.Commit();
}

}  // namespace tarnwick
