#pragma once

// The evaluator of parsed expressions; private to the expression library.

#include "platform/datawindow/expr/ExprNode.h"
#include "platform/datawindow/expr/Expression.h"

namespace pb::expr
{

ExprResult evaluateTree(const Node &root, const ExprContext &ctx, int row);

// True for a true boolean, a non-zero number or the text "true"; false otherwise.
bool truthOf(const Value &v);

} // namespace pb::expr
