/*
 * Checks the width of a result's rows; a result without rows passes.
 */
#include "store/postgres/row_values.h"

namespace kerbo::store {

bool HasColumns(const QueryResult& result, std::size_t columns) {
    for (const std::vector<std::string>& row : result.rows) {
        if (row.size() < columns) return false;
    }
    return true;
}

}  // namespace kerbo::store
