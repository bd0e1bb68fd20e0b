// The dispatch members of each device control as the drivers call them: id,
// kind and argument types, for the controls that stand in for every class at
// once; each call is checked against them.
#pragma once

#include <map>
#include <utility>

#include "FakeControls.h"
#include "hardware/boards/AX_Controls.h"

namespace fakeax {

// Each map key pairs an id with its call kind, so a call with a known id but the wrong kind finds
// no entry and fails the test. Types are compared one by one in the order listed: an I2 where I4
// stands is a failure, even for the same number.
inline TMembers MemPioMembers() {
  const auto I4 = TVarType::I4;
  const auto Put = TInvokeKind::PropertyPut, M = TInvokeKind::Method;
  TMembers m;
  for (std::int32_t id : {3, 5, 6, 7, 8}) m[{id, Put}] = {Put, {I4}};
  m[{9, Put}] = {Put, {TVarType::Bool}};
  m[{14, M}] = {M, {TVarType::I2, I4}};
  m[{17, M}] = {M, {TVarType::I2}};
  m[{15, M}] = {M, {}};
  return m;
}

inline TMembers MemAdMembers() {
  const auto Put = TInvokeKind::PropertyPut, M = TInvokeKind::Method;
  const auto I2 = TVarType::I2;
  TMembers m;
  m[{1, Put}] = {Put, {TVarType::I4}};
  m[{5, Put}] = {Put, {TVarType::Bool}};
  m[{8, M}] = {M, {}};
  m[{9, M}] = {M, {I2}};
  m[{10, M}] = {M, {I2, TVarType::R4}};
  m[{14, M}] = {M, {I2, TVarType::I4}};
  m[{16, M}] = {M, {I2}};
  return m;
}

inline TMembers U12Members() {
  const auto I4 = TVarType::I4, R4 = TVarType::R4;
  TMembers m;
  // Ten I4 arguments come first, then four R4, fourteen in all; a call with another count fails as
  // well.
  m[{1, TInvokeKind::Method}] = {TInvokeKind::Method, {I4, I4, I4, I4, I4, I4, I4, I4, I4, I4, R4, R4, R4, R4}};
  m[{2, TInvokeKind::Method}] = {TInvokeKind::Method, {I4, I4, I4, I4}};
  m[{6, TInvokeKind::Method}] = {TInvokeKind::Method, {I4, I4, I4, I4, I4, I4, I4, I4, TVarType::R8, R4, R4}};
  return m;
}

inline TMembers LibadxMembers() {
  const auto Put = TInvokeKind::PropertyPut, Get = TInvokeKind::PropertyGet, M = TInvokeKind::Method;
  const auto I4 = TVarType::I4;
  TMembers m;
  m[{1, M}] = {M, {TVarType::Text}};
  m[{2, M}] = {M, {}};
  m[{15, Get}] = {Get, {I4, I4}};
  m[{16, Put}] = {Put, {I4, I4, TVarType::R4}};
  m[{17, Get}] = {Get, {I4}};
  m[{18, Put}] = {Put, {I4, I4}};
  m[{19, Get}] = {Get, {I4, I4}};
  m[{20, Put}] = {Put, {I4, I4, TVarType::Bool}};
  m[{21, Put}] = {Put, {I4, I4}};
  return m;
}

inline TMembers Pc20Members() {
  const auto Put = TInvokeKind::PropertyPut, Get = TInvokeKind::PropertyGet, M = TInvokeKind::Method;
  const auto I4 = TVarType::I4;
  TMembers m;
  for (std::int32_t id : {2, 6, 7, 8, 9, 10}) m[{id, Put}] = {Put, {I4}};
  m[{3, M}] = {M, {I4}};
  m[{4, M}] = {M, {I4, TVarType::R8}};
  m[{5, Get}] = {Get, {I4}};
  // Id 5 is entered twice, as a get with one I4 and as a put with two. The kind in the key keeps
  // the second entry from replacing the first.
  m[{5, Put}] = {Put, {I4, I4}};
  return m;
}

// The caller supplies the ids, so one set of signatures serves controls that number their members
// differently. Two methods given the same id would share one key, and the later entry would win.
inline TMembers VoltcraftMembers(const TVoltcraftIds& ids) {
  const auto I2 = TVarType::I2;
  TMembers m;
  m[{ids.Open, TInvokeKind::Method}] = {TInvokeKind::Method, {I2}};
  // A Close id of 0 means the control has no such member. Without this test, id 0 would be entered
  // and a stray call to it would pass the check.
  if (ids.Close) m[{ids.Close, TInvokeKind::Method}] = {TInvokeKind::Method, {}};
  m[{ids.Analog, TInvokeKind::PropertyGet}] = {TInvokeKind::PropertyGet, {I2, I2}};
  // The put repeats the two I2 arguments of the get and adds the R8 value last.
  m[{ids.Analog, TInvokeKind::PropertyPut}] = {TInvokeKind::PropertyPut, {I2, I2, TVarType::R8}};
  m[{ids.Digital, TInvokeKind::PropertyGet}] = {TInvokeKind::PropertyGet, {I2}};
  m[{ids.Digital, TInvokeKind::PropertyPut}] = {TInvokeKind::PropertyPut, {I2, I2}};
  return m;
}

}  // namespace fakeax
