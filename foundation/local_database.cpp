/*
 * Refuses to connect by throwing OperationalError, where the connect template also ends.
 */
#include "foundation/local_database.h"

namespace velmora::local_database {

void connect_any() {
  throw OperationalError("서버판에는 PC 사전이 없습니다.");
}

}  // namespace velmora::local_database
