// Reads a folder of markdown notes: each note becomes one entity named by its title (front
// matter "title", else the file name), its front matter scalars and lists become fields,
// its folder a "folder" field, its "[[links]]" edges labelled "links to", and its body is
// kept as prose. Symbolic links, hidden files and folders, files that are not notes and
// notes that are not UTF-8 text are counted and skipped; nothing outside the folder is
// read. Thread-safe (no state).
#pragma once

#include <filesystem>

#include "import/import_model.h"

namespace zephol {

inline constexpr const char* kLinkLabel = "links to";

// Throws Error when the path does not exist or is not a folder.
ImportModel read_markdown_folder(const std::filesystem::path& folder);

}  // namespace zephol
