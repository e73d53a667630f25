// Shared machinery of the two singleton pairs (the game's and the SDK layer's). Each pair is its
// own set of class templates; this only holds what they have in common.
#pragma once

#include <string>

#include "core/TypeName.h"
#include "engine/engine.h"
#include "engine/instance_slot.h"
#include "engine/log.h"
#include "engine/object.h"

namespace core_detail {

// The class-wide slot of a plain singleton (the engine's instance slot).
template <class T, class Tag>
using PlainSlot = engine::InstanceSlot<T, Tag>;

// The class-wide slot of a scene-component singleton.
template <class T, class Tag>
struct ComponentSlot {
  static inline engine::Ref<T> instance;
  static inline const engine::AutoReset reset{[] { instance.reset(); }};

  static T& Get() {
    (void)&reset;
    if (!instance) {
      // The first live one in the loaded scenes, or a new object named after the type.
      instance = engine::GameObject::FindObjectOfType<T>();
      if (!instance) {
        auto go = engine::GameObject::Create(::SimpleTypeName<T>());
        auto made = go->template AddComponent<T>();
        // Its creation step may already have filled the slot with it.
        if (!instance) instance = made;
      }
    }
    return *instance.get();
  }
  static bool Exists() { return bool(instance); }

  // The base creation step: a second component of the kind removes itself and its object.
  static void CheckDuplicate(T& self) {
    T& inst = Get();
    if (&inst != &self) {
      engine::GameObject* go = self.gameObject();
      engine::GameObject::Destroy(static_cast<engine::Object*>(&self));
      if (go) engine::GameObject::Destroy(go);
      engine::Log::Warning("has instance destory " + ::SimpleTypeName<T>());
    }
  }
};

}  // namespace core_detail
