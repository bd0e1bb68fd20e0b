/*
 * Checks a registry that ties class names to C++ types and builds objects from a name. The fixture
 * gives each of its tests a fresh registry holding two names; the tests then look names up, create
 * objects and compare the class name an object reports. A name may also come out of a stream,
 * where the reader and the registry work together. The last test uses the registry shared by the
 * whole process, so what it registers stays there after it ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ClassRegistry.h"
#include "platform/ObjectStream.h"

namespace {

class TPart : public TObject {
 public:
  // What the Windows design did in its constructor through a virtual call.
  void AfterConstruction() override { Caption = GetTypeName(); }
  // Called from AfterConstruction, once the object is complete, so a TGate answers with its own
  // override. Called from TPart's constructor it would give "Part" for a TGate as well.
  virtual std::string GetTypeName() const { return "Part"; }
  std::string Caption;
};

class TGate : public TPart {
 public:
  std::string GetTypeName() const override { return "AND"; }
};

// Not related to TPart, so it can stand for a conflicting type under a name already taken.
class TOther : public TObject {};

class ClassRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.RegisterClass<TPart>("TPart");
    registry.RegisterClass<TGate>("TBTAnd");
  }
  TClassRegistry registry;
};

TEST_F(ClassRegistryTest, NamesAreFoundIgnoringCase) {
  for (const char* name : {"TBTAnd", "tbtand", "TBTAND", "tBtAnD"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(registry.GetClass(name));
    EXPECT_EQ(registry.FindClass(name), "TBTAnd");
    auto object = registry.CreateObject(name);
    ASSERT_NE(dynamic_cast<TGate*>(object.get()), nullptr);
    EXPECT_STREQ(object->ClassName(), "TBTAnd");
  }
  // One character too many, then one too few: only the whole name matches, not a prefix.
  EXPECT_FALSE(registry.GetClass("TBTAnd2"));
  EXPECT_FALSE(registry.GetClass("TBTAn"));
}

TEST_F(ClassRegistryTest, RegisteringTwiceIsSilent) {
  EXPECT_NO_THROW(registry.RegisterClass<TGate>("TBTAnd"));
  EXPECT_NO_THROW(registry.RegisterClass<TGate>("tbtand"));
  // Case does not make a new name, so a second type under it is a conflict. The next line checks
  // that the first type stayed in place.
  EXPECT_THROW(registry.RegisterClass<TOther>("TBTAND"), std::logic_error);
  EXPECT_NE(dynamic_cast<TGate*>(registry.CreateObject("TBTAnd").get()), nullptr);
}

TEST_F(ClassRegistryTest, NamesAreListedAlphabeticallyAndInTheOrderOfRegistration) {
  registry.RegisterClass<TOther>("TAnother");
  // TPart is there already from SetUp; repeating it must neither add a second entry nor move it to
  // the end.
  registry.RegisterClass<TPart>("TPart");
  EXPECT_EQ(registry.Names(), (std::vector<std::string>{"TAnother", "TBTAnd", "TPart"}));
  EXPECT_EQ(registry.RegistrationOrder(), (std::vector<std::string>{"TPart", "TBTAnd", "TAnother"}));
}

// Tests put the program's registry back by assignment: the copy must stand on its
// own, names, types and order, once the registry it came from is changed or gone.
TEST_F(ClassRegistryTest, ACopyAndAnAssignmentKeepNamesTypesAndOrderOnTheirOwn) {
  registry.RegisterClass<TOther>("TAnother");
  auto saved = std::make_unique<TClassRegistry>(registry);
  TClassRegistry assigned;
  // An entry of its own before the assignment shows that assigning replaces the contents and does
  // not merge them.
  assigned.RegisterClass<TPart>("TGone");
  assigned = *saved;
  saved.reset();
  registry = assigned;
  for (const TClassRegistry* r : {&assigned, &registry}) {
    EXPECT_EQ(r->RegistrationOrder(), (std::vector<std::string>{"TPart", "TBTAnd", "TAnother"}));
    EXPECT_FALSE(r->GetClass("TGone"));
    ASSERT_NE(r->NameOf(typeid(TGate)), nullptr);
    EXPECT_EQ(*r->NameOf(typeid(TGate)), "TBTAnd");
    EXPECT_STREQ(r->CreateObject("tanother")->ClassName(), "TAnother");
  }
}

TEST_F(ClassRegistryTest, UnknownClassGivesTheSystemText) {
  try {
    registry.CreateObject("TBTUnbekannt");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Klasse TBTUnbekannt nicht gefunden");
  }
  // Readers report it like any other stream error.
  EXPECT_THROW(registry.FindClass("TBTUnbekannt"), EStreamError);
}

TEST_F(ClassRegistryTest, SecondPhaseReachesTheMostDerivedClass) {
  auto gate = registry.CreateObject("TBTAnd");
  EXPECT_EQ(static_cast<TPart&>(*gate).Caption, "AND");
  auto part = registry.CreateObject("TPart");
  EXPECT_EQ(static_cast<TPart&>(*part).Caption, "Part");
}

TEST_F(ClassRegistryTest, ObjectsAreCreatedFromTheClassNameInAStream) {
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteString("TBTAND");
    w.WriteString("TNope");
  }
  m.SetPosition(0);
  TReader r(m);
  auto object = ReadObjectOfClass(r, registry);
  // The object reports the name as registered, not the spelling "TBTAND" read from the stream.
  EXPECT_STREQ(object->ClassName(), "TBTAnd");
  EXPECT_THROW(ReadObjectOfClass(r, registry), EClassNotFound);
}

TEST(GlobalClassRegistry, NamesObjectsMadeWithoutIt) {
  ClassRegistry().RegisterClass<TGate>("TBTAnd");
  EXPECT_EQ(&ClassRegistry(), &ClassRegistry());
  TGate direct;
  EXPECT_STREQ(direct.ClassName(), "TBTAnd");
  // TOther was registered only in the fixture's own registries, so here the name falls back to the
  // base class.
  EXPECT_STREQ(TOther().ClassName(), "TObject");
}

}  // namespace
