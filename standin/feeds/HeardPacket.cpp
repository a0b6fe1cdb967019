/*
 * Decodes a packet's position into the packet itself and records whether one was found.
 */
#include "HeardPacket.h"

namespace relaywatch {

void decodePacketPosition(HeardPacket& packet)
{
    packet.positionState
        = decodeAprsPosition(packet.tnc2, packet.mark, packet.colon, packet.position)
        ? HeardPacket::PositionState::Found
        : HeardPacket::PositionState::None;
}

} // namespace relaywatch
