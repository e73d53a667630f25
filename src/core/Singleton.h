// The game's two manager bases.
//
//   class GameStateMgr : public Singleton<GameStateMgr> { ... };      GameStateMgr::Instance()
//   class CoDelegator : public SingletonMonoBehavior<CoDelegator> { ... };
//
// Singleton<T>: a plain object made with its default constructor on first access, the same one
// for the rest of the process. SingletonMonoBehavior<T>: a scene component; Instance() finds the
// first live one in the loaded scenes or makes an object named after T that carries a new one. A
// second component of the kind destroys itself (and its object) in its creation step.
#pragma once

#include "core/SingletonDetail.h"

class ISingleton {
 public:
  virtual ~ISingleton() = default;
};

template <class T>
class Singleton : public ISingleton {
 public:
  static T& Instance() { return core_detail::PlainSlot<T, Singleton>::Get(); }
  // Whether the object was made (and not dropped by a reset since), without making it.
  static bool HasInstance() { return core_detail::PlainSlot<T, Singleton>::Exists(); }

 protected:
  Singleton() = default;
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;
};

template <class T>
class SingletonMonoBehavior : public engine::ComponentT<T> {
 public:
  static T& Instance() { return core_detail::ComponentSlot<T, SingletonMonoBehavior>::Get(); }
  // Whether the slot holds a live component, without creating one.
  static bool HasInstance() { return core_detail::ComponentSlot<T, SingletonMonoBehavior>::Exists(); }

  // Creation step. Subclasses that override it and still want the duplicate check call
  // SingletonMonoBehavior<T>::Awake().
  void Awake() override {
    core_detail::ComponentSlot<T, SingletonMonoBehavior>::CheckDuplicate(static_cast<T&>(*this));
  }
  const char* TypeName() const override { return SimpleTypeName<T>().c_str(); }
};
