#include "platform/ClassRegistry.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ObjectStream.h"

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A damaged stream can put a NUL into a class name; the message is shown as a C string,
// which would end there, so the NUL is spelled out in letters every font of the program
// draws (the control picture sign is in none of them).
std::string ShownName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    if (c == '\0')
      shown += "<NUL>";
    else
      shown += c;
  }
  return shown;
}

}  // namespace

TObject::~TObject() = default;

const char* TObject::ClassName() const {
  if (registeredName_) return registeredName_->c_str();
  if (const std::string* name = ClassRegistry().NameOf(typeid(*this))) return name->c_str();
  return "TObject";
}

bool TClassRegistry::CaseLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return AsciiUpper(x) < AsciiUpper(y); });
}

TClassRegistry::TClassRegistry(const TClassRegistry& other) {
  std::lock_guard lock(other.mutex_);
  CopyFrom(other);
}

TClassRegistry& TClassRegistry::operator=(const TClassRegistry& other) {
  if (this == &other) return *this;
  std::scoped_lock lock(mutex_, other.mutex_);
  CopyFrom(other);
  return *this;
}

// A type registered under several names keeps the name it was first registered under.
void TClassRegistry::CopyFrom(const TClassRegistry& other) {
  byName_ = other.byName_;
  byType_.clear();
  for (const auto& [type, name] : other.byType_) byType_.emplace(type, &byName_.find(*name)->second.name);
  order_.clear();
  for (const std::string* name : other.order_) order_.push_back(&byName_.find(*name)->second.name);
}

void TClassRegistry::RegisterClass(const std::string& name, std::type_index type, Factory factory) {
  std::lock_guard lock(mutex_);
  auto it = byName_.find(name);
  if (it != byName_.end()) {
    if (it->second.type == type) return;
    throw std::logic_error("A class named " + name + " is already registered");
  }
  it = byName_.emplace(name, Entry{name, type, std::move(factory)}).first;
  byType_.emplace(type, &it->second.name);
  order_.push_back(&it->second.name);
}

const TClassRegistry::Entry& TClassRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) throw EClassNotFound("Klasse " + ShownName(name) + " nicht gefunden");
  return it->second;
}

bool TClassRegistry::GetClass(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return byName_.find(name) != byName_.end();
}

std::string TClassRegistry::FindClass(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return Find(name).name;
}

const std::string* TClassRegistry::NameOf(std::type_index type) const {
  std::lock_guard lock(mutex_);
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> TClassRegistry::Names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  names.reserve(byName_.size());
  for (const auto& [name, entry] : byName_) names.push_back(name);
  return names;
}

std::vector<std::string> TClassRegistry::RegistrationOrder() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  names.reserve(order_.size());
  for (const std::string* name : order_) names.push_back(*name);
  return names;
}

std::unique_ptr<TObject> TClassRegistry::CreateObject(std::string_view name) const {
  const Entry* entry;
  {
    std::lock_guard lock(mutex_);
    entry = &Find(name);
  }
  // Entries go only when the whole registry is assigned, so the entry outlives the lock.
  std::unique_ptr<TObject> object = entry->factory();
  object->registeredName_ = &entry->name;
  object->AfterConstruction();
  return object;
}

TClassRegistry& ClassRegistry() {
  static TClassRegistry registry;
  return registry;
}

std::unique_ptr<TObject> ReadObjectOfClass(TReader& reader, const TClassRegistry& registry) {
  return registry.CreateObject(reader.ReadString());
}
