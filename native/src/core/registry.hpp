#pragma once
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

namespace korvel {

// The registry of managed state: one shared object per type, registered once and
// looked up by type for the whole run.
class ManagedState {
public:
  // Registers `value` for T. A second registration of the same type is ignored and
  // answers false (the first object stays).
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::unique_lock lock(mutex_);
    return objects_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value))).second;
  }

  template <class T>
  std::shared_ptr<T> try_get() const {
    std::shared_lock lock(mutex_);
    auto it = objects_.find(std::type_index(typeid(T)));
    if (it == objects_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

} // namespace korvel
