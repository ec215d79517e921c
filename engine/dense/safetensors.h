// Read-only access to a safetensors file: an 8-byte little-endian header length, a JSON
// header naming each tensor's dtype, shape and byte range, then the raw data. The file
// is memory-mapped for the object's lifetime; every range is checked against the file
// size when the file is opened, so a truncated or malformed file fails at open with a
// message naming the file, never later with a bad read. Only plain numeric dtypes exist
// in this format (no code can be stored in it). Not copyable; const methods are
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zephol::dense {

struct TensorInfo {
  std::string dtype;           // "F32", "F16", "BF16", ...
  std::vector<int64_t> shape;  // row-major
  size_t begin = 0;            // byte offsets into the data section
  size_t end = 0;
};

class SafetensorsFile {
 public:
  explicit SafetensorsFile(const std::filesystem::path& path);
  ~SafetensorsFile();
  SafetensorsFile(const SafetensorsFile&) = delete;
  SafetensorsFile& operator=(const SafetensorsFile&) = delete;

  bool has(const std::string& name) const;
  const TensorInfo& info(const std::string& name) const;  // throws when absent
  const std::map<std::string, TensorInfo>& tensors() const { return tensors_; }

  // Copies a tensor into float32, row-major; checks the shape when `expected_shape` is
  // not empty. Throws zephol::Error naming the tensor and the file on any mismatch.
  std::vector<float> read_floats(const std::string& name,
                                 const std::vector<int64_t>& expected_shape = {}) const;

  // Raw pointer to an F32 tensor's data inside the mapping, or nullptr when the tensor
  // is stored in another dtype or is not 4-byte aligned.
  const float* f32_data(const std::string& name) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  const unsigned char* map_ = nullptr;
  size_t map_size_ = 0;
  const unsigned char* data_ = nullptr;  // start of the data section
  std::map<std::string, TensorInfo> tensors_;
};

}  // namespace zephol::dense
