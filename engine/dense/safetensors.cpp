/*
 * Maps a weights file into memory, checks its header and hands out tensors by name. The
 * constructor does the checking: it fills tensors_ with entries whose byte ranges lie inside the
 * data section, and throws otherwise. The lookups rely on that and add no range checks of their
 * own. read_floats copies a tensor and widens 16-bit values, while f32_data returns a pointer into
 * the mapping, which is usable only as long as the object lives.
 */
#include "dense/safetensors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "util/error.h"
#include "util/json.h"

namespace zephol::dense {
namespace {

// Bytes per element; 0 marks a dtype that is not listed, which the constructor turns into an
// error. A dtype listed here can still be refused by read_floats, which converts only F32, F16 and
// BF16.
size_t dtype_size(const std::string& dtype) {
  if (dtype == "F32" || dtype == "I32" || dtype == "U32") return 4;
  if (dtype == "F16" || dtype == "BF16" || dtype == "I16" || dtype == "U16") return 2;
  if (dtype == "F64" || dtype == "I64" || dtype == "U64") return 8;
  if (dtype == "I8" || dtype == "U8" || dtype == "BOOL" || dtype == "F8_E4M3" ||
      dtype == "F8_E5M2")
    return 1;
  return 0;
}

// Widens an IEEE half by rebuilding its bits: the sign moves from bit 15 to bit 31, the mantissa
// moves up 13 places and the exponent bias changes from 15 to 127. For example 0x3C00 has exp 15
// and mant 0, which gives exponent 127, or 1.0.
float half_to_float(uint16_t h) {
  const uint32_t sign = (h & 0x8000u) << 16;
  uint32_t exp = (h >> 10) & 0x1f;
  uint32_t mant = h & 0x3ff;
  uint32_t bits;
  if (exp == 0) {
    if (mant == 0) {
      bits = sign;
    } else {  // subnormal: normalise
      // Shifts the mantissa until its leading one reaches bit 10, lowering the exponent at each
      // step. mant 0x200 takes one shift and ends with exp 112, or 2^-15; mant 1 takes ten and
      // ends with 103, or 2^-24. The loop ends because mant is nonzero here.
      exp = 127 - 15 + 1;
      while ((mant & 0x400) == 0) {
        mant <<= 1;
        --exp;
      }
      mant &= 0x3ff;
      bits = sign | (exp << 23) | (mant << 13);
    }
  } else if (exp == 31) {
    // Infinity when mant is 0, otherwise NaN; the shifted mantissa stays nonzero, so a NaN remains
    // a NaN.
    bits = sign | 0x7f800000u | (mant << 13);
  } else {
    bits = sign | ((exp + 127 - 15) << 23) | (mant << 13);
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

float bf16_to_float(uint16_t b) {
  // BF16 is the upper half of a float32, so the shift is exact: 0x3F80 becomes 0x3F800000, or 1.0.
  uint32_t bits = static_cast<uint32_t>(b) << 16;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

std::string shape_text(const std::vector<int64_t>& shape) {
  std::string s = "[";
  for (size_t i = 0; i < shape.size(); ++i) s += (i ? ", " : "") + std::to_string(shape[i]);
  return s + "]";
}

}  // namespace

SafetensorsFile::SafetensorsFile(const std::filesystem::path& path) : path_(path) {
  const std::string where = "model weights " + path.string();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error(where + ": cannot open: " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Error(where + ": not a regular file");
  }
  map_size_ = static_cast<size_t>(st.st_size);
  // The length field alone takes 8 bytes, and this check also keeps the subtractions of 8 below
  // from wrapping.
  if (map_size_ < 8) {
    ::close(fd);
    throw Error(where + ": file is too short to be a safetensors file");
  }
  // The mapping outlives the descriptor, so fd can be closed at once.
  void* m = ::mmap(nullptr, map_size_, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (m == MAP_FAILED) throw Error(where + ": cannot map: " + std::strerror(errno));
  map_ = static_cast<const unsigned char*>(m);

  try {
    uint64_t header_len = 0;
    for (int i = 7; i >= 0; --i) header_len = (header_len << 8) | map_[i];
    if (header_len > map_size_ - 8 || header_len > (100u << 20))
      throw Error(where + ": corrupt header (length " + std::to_string(header_len) +
                  " exceeds the file)");
    data_ = map_ + 8 + header_len;
    const size_t data_size = map_size_ - 8 - header_len;
    // With exceptions off, a syntax error yields a discarded value that is_object() rejects, so
    // the caller gets an Error naming the file.
    json header = json::parse(reinterpret_cast<const char*>(map_ + 8),
                              reinterpret_cast<const char*>(map_ + 8 + header_len), nullptr,
                              /*allow_exceptions=*/false);
    if (!header.is_object()) throw Error(where + ": corrupt header (not a JSON object)");
    for (auto& [name, value] : header.items()) {
      if (name == "__metadata__") continue;
      if (!value.is_object() || !value.contains("dtype") || !value.contains("shape") ||
          !value.contains("data_offsets") || !value["dtype"].is_string() ||
          !value["shape"].is_array() || !value["data_offsets"].is_array() ||
          value["data_offsets"].size() != 2)
        throw Error(where + ": corrupt entry for tensor " + name);
      TensorInfo t;
      t.dtype = value["dtype"].get<std::string>();
      // Starting at 1 makes a scalar with shape [] count as one element; a zero dimension makes
      // the count 0.
      uint64_t count = 1;
      for (auto& d : value["shape"]) {
        if (!d.is_number_integer() || d.get<int64_t>() < 0)
          throw Error(where + ": corrupt shape for tensor " + name);
        t.shape.push_back(d.get<int64_t>());
        count *= static_cast<uint64_t>(t.shape.back());
      }
      auto& off = value["data_offsets"];
      if (!off[0].is_number_unsigned() || !off[1].is_number_unsigned())
        throw Error(where + ": corrupt offsets for tensor " + name);
      t.begin = off[0].get<uint64_t>();
      t.end = off[1].get<uint64_t>();
      const size_t width = dtype_size(t.dtype);
      if (width == 0) throw Error(where + ": unknown dtype " + t.dtype + " of tensor " + name);
      // The begin > end test must precede the subtraction below, which would wrap. Offsets count
      // from data_, not from the start of the file.
      if (t.begin > t.end || t.end > data_size)
        throw Error(where + ": tensor " + name + " lies outside the file (truncated download?)");
      if (t.end - t.begin != count * width)
        throw Error(where + ": tensor " + name + " has " + std::to_string(t.end - t.begin) +
                    " bytes, its shape " + shape_text(t.shape) + " needs " +
                    std::to_string(count * width));
      tensors_.emplace(name, std::move(t));
    }
  } catch (...) {
    ::munmap(const_cast<unsigned char*>(map_), map_size_);
    // The destructor does not run when a constructor throws, so this handler has to unmap the file
    // itself.
    map_ = nullptr;
    throw;
  }
}

SafetensorsFile::~SafetensorsFile() {
  if (map_) ::munmap(const_cast<unsigned char*>(map_), map_size_);
}

bool SafetensorsFile::has(const std::string& name) const { return tensors_.count(name) > 0; }

const TensorInfo& SafetensorsFile::info(const std::string& name) const {
  auto it = tensors_.find(name);
  if (it == tensors_.end())
    throw Error("model weights " + path_.string() + ": tensor " + name + " is missing");
  return it->second;
}

std::vector<float> SafetensorsFile::read_floats(const std::string& name,
                                                const std::vector<int64_t>& expected_shape) const {
  const TensorInfo& t = info(name);
  // An empty expected_shape means "do not check", so a caller cannot use it to insist on a scalar.
  if (!expected_shape.empty() && t.shape != expected_shape)
    throw Error("model weights " + path_.string() + ": tensor " + name + " has shape " +
                shape_text(t.shape) + ", expected " + shape_text(expected_shape));
  const unsigned char* src = data_ + t.begin;
  const size_t bytes = t.end - t.begin;
  std::vector<float> out;
  if (t.dtype == "F32") {
    out.resize(bytes / 4);
    std::memcpy(out.data(), src, bytes);
  } else if (t.dtype == "F16" || t.dtype == "BF16") {
    out.resize(bytes / 2);
    const bool half = t.dtype == "F16";
    for (size_t i = 0; i < out.size(); ++i) {
      // Assembling the value from single bytes reads it as little-endian and needs no 2-byte
      // alignment of src.
      uint16_t v = static_cast<uint16_t>(src[2 * i] | (src[2 * i + 1] << 8));
      out[i] = half ? half_to_float(v) : bf16_to_float(v);
    }
  } else {
    throw Error("model weights " + path_.string() + ": tensor " + name + " has dtype " +
                t.dtype + ", expected a floating-point type");
  }
  return out;
}

const float* SafetensorsFile::f32_data(const std::string& name) const {
  const TensorInfo& t = info(name);
  const unsigned char* p = data_ + t.begin;
  // Alignment depends on the header length as well as on begin: with a 101-byte header the data
  // starts at byte 109, so a tensor at offset 0 is misaligned and the caller must fall back to
  // read_floats.
  if (t.dtype != "F32" || reinterpret_cast<uintptr_t>(p) % alignof(float) != 0) return nullptr;
  return reinterpret_cast<const float*>(p);
}

}  // namespace zephol::dense
