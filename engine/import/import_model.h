// What an import brings: the entities and relations read from a source, before anything is
// written, plus what the reader skipped or had to change. Plain data filled by one reader
// (mcp_memory_reader, markdown_folder_reader) and consumed by import_writer.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zephol {

inline constexpr const char* kFormatMcpMemory = "mcp-memory-jsonl";
inline constexpr const char* kFormatMarkdownFolder = "markdown-folder";

// A link from an entity to another, written as a relation line of the source's block.
struct ImportEdge {
  std::string target;  // cleaned name
  std::string label;   // cleaned; may be empty
};

struct ImportEntity {
  std::string name;  // cleaned; the parser reads exactly this name back
  std::string type;  // lower-case; empty when the source gives none
  std::vector<std::pair<std::string, std::string>> fields;  // in source order
  std::vector<std::string> observations;  // memory file: its note (see import_writer.h)
  std::vector<ImportEdge> edges;          // outgoing, without duplicates
  std::string body;                       // note body, kept as prose
  std::string document;  // note: its path inside the folder; memory file: empty
};

// A name the reader had to change so that it would not break a document.
struct CleanedName {
  std::string original;
  std::string cleaned;
};

struct ImportModel {
  std::string format;       // kFormatMcpMemory or kFormatMarkdownFolder
  std::string source_name;  // file or folder name, for headers and messages
  std::vector<ImportEntity> entities;
  size_t records = 0;             // records or notes read
  size_t relations = 0;           // distinct relations or links
  size_t duplicates_merged = 0;   // records folded into an entity read earlier
  size_t relations_to_missing = 0;  // relations or links whose target the source lacks
  std::vector<CleanedName> cleaned_names;
  std::map<std::string, size_t> skipped;  // reason -> count
};

}  // namespace zephol
