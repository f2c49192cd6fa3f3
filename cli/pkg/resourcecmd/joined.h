// Joined: several vectors one after another, for the rows of several tables
// or a group's commands around a run of shared ones.
#pragma once

#include <initializer_list>
#include <vector>

namespace cli::resourcecmd {

// The elements of `parts` one after another: the rows of several tables, or
// a group's commands around a run of shared ones.
//   Joined({engine.write.access, CreateRows()})
template <class T>
std::vector<T> Joined(std::initializer_list<std::vector<T>> parts) {
  std::vector<T> all;
  for (const std::vector<T>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace cli::resourcecmd
