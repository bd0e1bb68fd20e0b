// Objects created by class name: the names stored in project files are looked
// up here (ignoring case) and the object is built in two phases, so work that
// needs the most-derived class's virtual functions runs after construction.
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/Streams.h"

class TClassRegistry;
class TReader;

class TObject {
 public:
  virtual ~TObject();
  // Second phase of construction, called by the registry once the object is
  // complete: here virtual calls reach the most-derived class.
  virtual void AfterConstruction() {}
  // The name the class is registered under (in the global registry, or in the
  // one that created the object).
  virtual const char* ClassName() const;

 private:
  friend class TClassRegistry;
  const std::string* registeredName_ = nullptr;
};

class EClassNotFound : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class TClassRegistry {
 public:
  using Factory = std::function<std::unique_ptr<TObject>()>;

  TClassRegistry() = default;
  // A copy holds the same classes; assigning one replaces every entry, so no
  // object made by the registry may outlive that (tests put the program's
  // registry back between tests).
  TClassRegistry(const TClassRegistry& other);
  TClassRegistry& operator=(const TClassRegistry& other);

  // Registering a class again under the same name is silent; another class
  // under a name already taken is a programming error (std::logic_error).
  void RegisterClass(const std::string& name, std::type_index type, Factory factory);
  template <class T>
    requires std::derived_from<T, TObject> && std::default_initializable<T>
  void RegisterClass(const std::string& name) {
    RegisterClass(name, typeid(T), [] { return std::unique_ptr<TObject>(new T()); });
  }

  // ASCII case is ignored. GetClass tells whether the name is registered;
  // FindClass returns its registered spelling or raises EClassNotFound
  // ("Klasse %s nicht gefunden").
  bool GetClass(std::string_view name) const;
  std::string FindClass(std::string_view name) const;
  // The name a class was registered under, or nullptr.
  const std::string* NameOf(std::type_index type) const;
  // Every registered name as registered, in ASCII case-insensitive order.
  std::vector<std::string> Names() const;
  // Every registered name in the order the classes were first registered.
  std::vector<std::string> RegistrationOrder() const;

  // The one way objects are created by name: constructs, then calls AfterConstruction.
  std::unique_ptr<TObject> CreateObject(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    std::type_index type;
    Factory factory;
  };
  struct CaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  const Entry& Find(std::string_view name) const;
  void CopyFrom(const TClassRegistry& other);

  mutable std::mutex mutex_;
  std::map<std::string, Entry, CaseLess> byName_;
  std::map<std::type_index, const std::string*> byType_;
  std::vector<const std::string*> order_;
};

// The program's registry.
TClassRegistry& ClassRegistry();

// Reads a class name (a typed String) and creates an object of that class.
std::unique_ptr<TObject> ReadObjectOfClass(TReader& reader, const TClassRegistry& registry = ClassRegistry());
