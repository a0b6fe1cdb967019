/*
 * Decodes a packet's position into storage the caller owns and records the result, clearing the
 * pointer when nothing is found.
 */
#include "feeds/HeardPacket.h"

namespace relaywatch {

void decodePacketPosition(HeardPacket& packet, AprsPosition& room)
{
    const bool found = decodeAprsPosition(packet.tnc2, packet.mark, packet.colon, room);
    packet.positionState
        = found ? HeardPacket::PositionState::Found : HeardPacket::PositionState::None;
    packet.position = found ? &room : nullptr;
}

} // namespace relaywatch
