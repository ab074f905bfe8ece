#pragma once
// Small 1-based arrays over contiguous storage, first index fastest.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <vector>

namespace vz {

// Extents are checked once, at creation: negative counts as 0; a product beyond
// the largest 32-bit count, or memory that cannot be obtained, ends the run
// with a clear message naming the array (`what`).
// The element count of those extents, or the end of the run.
std::size_t checked_extent(std::initializer_list<int64_t> extents, const char* what);
// Ends the run: memory for the array could not be had.
[[noreturn]] void array_alloc_failed(const char* what);

// Fills v with n copies of fill; memory that cannot be obtained ends the run.
template <class T>
void fill_storage(std::vector<T>& v, std::size_t n, const T& fill, const char* what) {
  try {
    v.assign(n, fill);
  } catch (const std::bad_alloc&) {
    // No length_error to catch: checked_extent keeps n far below max_size().
    array_alloc_failed(what);
  }
}

// A 1-based vector: a(1) .. a(size()).
template <class T>
class Array1 {
 public:
  Array1() = default;
  Array1(int n, T fill, const char* what = "array") { resize(n, fill, what); }
  void resize(int n, T fill, const char* what = "array") {
    n_ = n < 0 ? 0 : n;
    fill_storage(v_, checked_extent({n}, what), fill, what);
  }
  T& operator()(int i) { return v_[std::size_t(i - 1)]; }
  const T& operator()(int i) const { return v_[std::size_t(i - 1)]; }
  int size() const { return n_; }
  const T* data() const { return v_.data(); }
  void clear() { v_.clear(); v_.shrink_to_fit(); n_ = 0; }

 private:
  std::vector<T> v_;  // the elements, element i at [i - 1]
  int n_ = 0;         // the extent
};

// A 1-based matrix: a(i, j) with i up to size1(), j up to size2().
template <class T>
class Array2 {
 public:
  Array2() = default;
  void resize(int n1, int n2, T fill, const char* what = "array") {
    n1_ = n1 < 0 ? 0 : n1;
    n2_ = n2 < 0 ? 0 : n2;
    fill_storage(v_, checked_extent({n1, n2}, what), fill, what);
  }
  T& operator()(int i, int j) { return v_[idx(i, j)]; }
  const T& operator()(int i, int j) const { return v_[idx(i, j)]; }
  int size1() const { return n1_; }
  int size2() const { return n2_; }
  const T* data() const { return v_.data(); }

 private:
  std::size_t idx(int i, int j) const {
    return std::size_t(i - 1) + std::size_t(n1_) * std::size_t(j - 1);
  }
  std::vector<T> v_;        // the elements, first index fastest
  int n1_ = 0, n2_ = 0;     // the extents
};

// A 1-based three-index array: a(i, j, k).
template <class T>
class Array3 {
 public:
  Array3() = default;
  Array3(int n1, int n2, int n3, T fill, const char* what = "array") {
    resize(n1, n2, n3, fill, what);
  }
  void resize(int n1, int n2, int n3, T fill, const char* what = "array") {
    n1_ = n1 < 0 ? 0 : n1;
    n2_ = n2 < 0 ? 0 : n2;
    n3_ = n3 < 0 ? 0 : n3;
    fill_storage(v_, checked_extent({n1, n2, n3}, what), fill, what);
  }
  T& operator()(int i, int j, int k) { return v_[idx(i, j, k)]; }
  const T& operator()(int i, int j, int k) const { return v_[idx(i, j, k)]; }
  // The contiguous run of first-index values at (j, k): element 1 is at [0].
  T* column(int j, int k) { return v_.data() + idx(1, j, k); }
  const T* column(int j, int k) const { return v_.data() + idx(1, j, k); }
  int size1() const { return n1_; }
  int size2() const { return n2_; }
  int size3() const { return n3_; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  void clear() { v_.clear(); v_.shrink_to_fit(); n1_ = n2_ = n3_ = 0; }

 private:
  std::size_t idx(int i, int j, int k) const {
    return std::size_t(i - 1) +
           std::size_t(n1_) * (std::size_t(j - 1) + std::size_t(n2_) * std::size_t(k - 1));
  }
  std::vector<T> v_;             // the elements, first index fastest
  int n1_ = 0, n2_ = 0, n3_ = 0;  // the extents
};

}  // namespace vz
