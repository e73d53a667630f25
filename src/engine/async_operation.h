// A long-running engine operation (an asynchronous scene load, ...) that routines can wait on.
#pragma once

#include <functional>
#include <memory>

namespace engine {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const = 0;
  // 0 .. 1; reaches 1.0 when done.
  virtual float progress() const = 0;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace engine
