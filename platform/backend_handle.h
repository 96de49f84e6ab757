#pragma once
// An owning handle to an object that only the OS backend defines: the shared
// headers see an incomplete type, so the backend also says how to release it.

#include <memory>

namespace platform {

template <class T>
struct BackendRelease {
  void operator()(T* object) const noexcept;
};

// Null when there is none; releasing it releases the object.
template <class T>
using BackendHandle = std::unique_ptr<T, BackendRelease<T>>;

}  // namespace platform
