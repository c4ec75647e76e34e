#pragma once
// The small files the installer reads: written whole, as "name.part" made
// new and then moved over the name through its own handle, so the installer
// never reads half an answer and no link at either name is written through.
// Where the move cannot replace the file because the installer holds it
// open without delete sharing, the file is written in place instead, but
// only a plain file with one link: its text is the installer's alone.

#include <string>
#include <string_view>

namespace orvelle::setup {

// True once the file holds the text; false when no way of writing it worked.
bool write_answer(const std::string& path, std::string_view text);

// A path as the platform's wide text.
std::wstring wide_path(std::string_view utf8);

}  // namespace orvelle::setup
