#pragma once

#include "platform/db/HeldDatabase.h"

namespace tallyra::test
{

// Another program's hold on a database file (see pb::HeldDatabase).
using HeldDatabase = pb::HeldDatabase;

} // namespace tallyra::test
