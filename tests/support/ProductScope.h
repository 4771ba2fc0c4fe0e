#pragma once

#include "core/config/Product.h"

namespace testsupport {

// Runs a product for a scope and the one that ran before it again after it, so the next test of the
// process reads the resources it expects.
class ProductScope {
public:
    explicit ProductScope(const ProductInfo& product) : previous(Product::Current()) { Product::Select(product); }
    ~ProductScope() { Product::Select(previous); }
    ProductScope(const ProductScope&) = delete;
    ProductScope& operator=(const ProductScope&) = delete;

private:
    const ProductInfo& previous;
};

}  // namespace testsupport
