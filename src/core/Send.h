// The message bus: a sender names a kind (SendType) and passes a small array of loosely typed
// values; every handler registered for that kind runs at once, in registration order.
//
//   Send::RegisterMsg(SendType::GoldChange, BroadcastCallBack::Of(this, &GoldLabel::OnGold));
//   Send::SendMsg(SendType::GoldChange, {delta, gold});
//   void GoldLabel::OnGold(const SendArgs& a) { int gold = a.Get<int>(1); ... }
//
// Handlers are equal when they call the same method on the same object, so unregistering with a
// freshly made handler works. Delivery runs over a copy of the list: handlers added or removed
// during a delivery count from the next send. A payload read past its end or as the wrong type
// throws SendPayloadError, which ends that delivery (the engine's callback boundary logs it).
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "core/Singleton.h"
#include "engine/math.h"

enum class SendType {
  TimeUpdate = 1,
  LoadingProgress = 2,
  SignChane = 3,
  GradeChange = 4,
  ExpChange = 5,
  GoldChange = 6,
  ScoreChange = 7,
  RoleChange = 8,
  SignDayChange = 9,
  TryUnLockItem = 10,
  UnLockItemSuccess = 11,
  UseItemChange = 12,
  TaskComplete = 13,
  TaskValueChange = 14,
  LangChange = 15,
  LevelStart = 16,
  HumanEscape = 17,
  SetClickStatus = 18,
  GameItemRefresh = 19,
  MoveCountChange = 20,
  ItemTipsRefresh = 21,
  SetTutorialTips = 22,
  SetItemTutorialTips = 23,
  TryUnlockItem = 24,
  SetItemButton = 25,
  ShowRate = 26,
};
inline constexpr int kSendTypeCount = 26;
// The enumerator's name, or its number for a value outside the enumeration.
std::string ToString(SendType t);

// Reading a payload element that is not there, or as a type it does not hold.
class SendPayloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One element of a payload. Enumerations travel as their integer value; anything else that is not
// one of the plain kinds (a transform handle, a record) travels in std::any.
class SendValue {
 public:
  using Storage = std::variant<std::monostate, int, float, bool, std::string, int64_t, engine::Vector2Int, void*, std::any>;

  SendValue() = default;
  SendValue(int v) : v_(v) {}
  SendValue(float v) : v_(v) {}
  SendValue(double v) : v_(static_cast<float>(v)) {}  // the game's numbers are 32-bit floats
  SendValue(bool v) : v_(v) {}
  SendValue(const char* v) : v_(std::string(v ? v : "")) {}
  SendValue(std::string v) : v_(std::move(v)) {}
  SendValue(int64_t v) : v_(v) {}
  template <class L, std::enable_if_t<std::is_same_v<L, long long> && !std::is_same_v<L, int64_t>, int> = 0>
  SendValue(L v) : v_(static_cast<int64_t>(v)) {}
  SendValue(engine::Vector2Int v) : v_(v) {}
  SendValue(void* v) : v_(v) {}
  template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
  SendValue(E e) : v_(static_cast<int>(e)) {}
  // Any other type: wrapped in std::any.
  template <class T>
  static SendValue Any(T value) {
    SendValue s;
    s.v_ = std::any(std::move(value));
    return s;
  }

  const Storage& storage() const { return v_; }
  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }

  // The value as T; throws SendPayloadError when it holds something else.
  template <class T>
  T As() const {
    if constexpr (std::is_enum_v<T>) {
      if (auto p = std::get_if<int>(&v_)) return static_cast<T>(*p);
      if (auto a = std::get_if<std::any>(&v_))
        if (auto q = std::any_cast<T>(a)) return *q;
    } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                         std::is_same_v<T, std::string> || std::is_same_v<T, int64_t> ||
                         std::is_same_v<T, engine::Vector2Int> || std::is_same_v<T, void*>) {
      if (auto p = std::get_if<T>(&v_)) return *p;
    } else {
      if (auto a = std::get_if<std::any>(&v_))
        if (auto q = std::any_cast<T>(a)) return *q;
    }
    throw SendPayloadError(std::string("Specified cast is not valid: payload element is not ") + typeid(T).name());
  }

 private:
  Storage v_;
};

// The object array a message carries.
class SendArgs {
 public:
  SendArgs() = default;
  SendArgs(std::initializer_list<SendValue> v) : items_(v) {}
  explicit SendArgs(std::vector<SendValue> v) : items_(std::move(v)) {}
  // The shared empty array senders without values pass.
  static const SendArgs& Empty();

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const SendValue& operator[](size_t i) const { return at(i); }
  const SendValue& at(size_t i) const {
    if (i >= items_.size())
      throw SendPayloadError("Index was outside the bounds of the array: " + std::to_string(i) + " of " +
                             std::to_string(items_.size()));
    return items_[i];
  }
  template <class T>
  T Get(size_t i) const { return at(i).As<T>(); }
  void push_back(SendValue v) { items_.push_back(std::move(v)); }

 private:
  std::vector<SendValue> items_;
};

// A handler: a call of one method on one object (or of one free function). Equality compares the
// object and the method, never the call wrapper.
class BroadcastCallBack {
 public:
  BroadcastCallBack() = default;

  template <class X, class Base>
  static BroadcastCallBack Of(X* obj, void (Base::*method)(const SendArgs&)) {
    static_assert(std::is_base_of_v<Base, X>);
    BroadcastCallBack h;
    h.obj_ = static_cast<const void*>(static_cast<Base*>(obj));
    h.cls_ = typeid(Base);
    h.key_ = KeyOf(method);
    h.fn_ = [obj, method](const SendArgs& a) { (obj->*method)(a); };
    return h;
  }
  static BroadcastCallBack Of(void (*fn)(const SendArgs&)) {
    BroadcastCallBack h;
    h.cls_ = typeid(void);
    h.key_ = KeyOf(fn);
    h.fn_ = fn;
    return h;
  }

  void operator()(const SendArgs& a) const {
    if (fn_) fn_(a);
  }
  explicit operator bool() const { return bool(fn_); }
  const void* target() const { return obj_; }
  bool operator==(const BroadcastCallBack& o) const { return obj_ == o.obj_ && cls_ == o.cls_ && key_ == o.key_; }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*) + sizeof(void*)>;
  template <class P>
  static Key KeyOf(P p) {
    static_assert(sizeof(P) <= sizeof(Key));
    Key k{};
    std::memcpy(k.data(), &p, sizeof(P));
    return k;
  }
  const void* obj_ = nullptr;
  std::type_index cls_ = typeid(void);
  Key key_{};
  std::function<void(const SendArgs&)> fn_;
};

// The generic bus keyed by an enumeration T; K is the concrete bus (its singleton).
template <class T, class K>
class BaseSend : public Singleton<K> {
 public:
  std::map<T, std::vector<BroadcastCallBack>> broadcastTable;

  void BaseRegisterMsg(T type, const BroadcastCallBack& callback) {
    auto& list = broadcastTable[type];
    for (auto& h : list)
      if (h == callback) return;
    list.push_back(callback);
  }
  void BaseUnregisterMsg(T type, const BroadcastCallBack& callback) {
    auto it = broadcastTable.find(type);
    if (it == broadcastTable.end()) return;
    auto& list = it->second;
    for (auto h = list.begin(); h != list.end(); ++h)
      if (*h == callback) {
        list.erase(h);
        return;
      }
  }
  void BaseSendMsg(T type, const SendArgs& objs) {
    auto it = broadcastTable.find(type);
    if (it == broadcastTable.end()) return;
    auto copy = it->second;  // handlers may change the list while being called
    for (auto& h : copy) h(objs);
  }
};

class Send : public BaseSend<SendType, Send> {
 public:
  static void RegisterMsg(SendType type, const BroadcastCallBack& callback) {
    Instance().BaseRegisterMsg(type, callback);
  }
  static void UnregisterMsg(SendType type, const BroadcastCallBack& callback) {
    Instance().BaseUnregisterMsg(type, callback);
  }
  static void SendMsg(SendType type, const SendArgs& objs = SendArgs::Empty()) { Instance().BaseSendMsg(type, objs); }
};
