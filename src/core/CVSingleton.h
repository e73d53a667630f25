// The SDK layer's own pair of manager bases; they behave exactly like the game's
// (core/Singleton.h) but keep the SDK independent of the game's class names.
#pragma once

#include "core/SingletonDetail.h"

namespace Corvalt::Bundles::Internal {

class ISingleton {
 public:
  virtual ~ISingleton() = default;
};

template <class T>
class Singleton : public ISingleton {
 public:
  static T& Instance() { return core_detail::PlainSlot<T, Singleton>::Get(); }

 protected:
  Singleton() = default;
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;
};

template <class T>
class SingletonMonoBehavior : public engine::ComponentT<T> {
 public:
  static T& Instance() { return core_detail::ComponentSlot<T, SingletonMonoBehavior>::Get(); }
  static bool HasInstance() { return core_detail::ComponentSlot<T, SingletonMonoBehavior>::Exists(); }

  void Awake() override {
    core_detail::ComponentSlot<T, SingletonMonoBehavior>::CheckDuplicate(static_cast<T&>(*this));
  }
  const char* TypeName() const override { return SimpleTypeName<T>().c_str(); }
};

}  // namespace Corvalt::Bundles::Internal
