#pragma once
// The reader's GraphQL operations: constant documents with their fragments appended, every value
// passed as a variable so no outside text ever becomes part of a document.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::literature {

struct Operation {
  std::string_view name;                    // the operation name, as the document declares it
  std::string document;                     // the operation followed by every fragment it uses
  std::vector<std::string_view> variables;  // the variables it declares, in order
  bool mutation = false;
};

// The 22 operations, in a fixed order.
const std::vector<Operation>& operations();
// The operation of that name, or null.
const Operation* findOperation(std::string_view name);

}  // namespace kirav::literature
