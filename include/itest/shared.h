// A resource that many tests share, too costly to make for each one (a
// server, a loaded data set): made by the first test that asks for it, once,
// even when tests ask at the same time, and released when the run has ended.
//
//   const auto finds = itest::test("db::finds", [] {
//     Database& db = itest::shared<Database>();
//     itest::check(db.find("a").has_value());
//   });
//
// A fresh object per test is a fixture instead: a body taking `T&`.
#pragma once

namespace itest {

namespace detail {
// Keeps `resource` until the run ends, then releases it with `release`,
// the last kept first. Returns `resource`.
void* keep_until_run_end(void* resource, void (*release)(void*));
}  // namespace detail

template <class T>
T& shared() {
  static T* const resource =
      static_cast<T*>(detail::keep_until_run_end(new T(), [](void* kept) { delete static_cast<T*>(kept); }));
  return *resource;
}

}  // namespace itest
