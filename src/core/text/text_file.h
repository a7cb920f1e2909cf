// SPDX-License-Identifier: MIT
#pragma once
// The core's files: safe writes and small reads (safe_file.h), UTF-16 text written
// (utf16_file_writer.h) and read line by line (utf16_line_reader.h).
#include "text/safe_file.h"
#include "text/utf16_file_writer.h"
#include "text/utf16_line_reader.h"
