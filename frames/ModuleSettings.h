#pragma once
// The parameter record shared by the window and the protocol.

#include <cstdint>

struct ModuleSettings {
  std::uint8_t Cmd;          // command byte of the last response; 0 in a record built for writing
  std::uint8_t McuBaudRate;  // module UART baud-rate code
  std::uint8_t McuParity;    // module UART parity code
  double RfFrequency;        // MHz
  std::uint8_t RfFactor;
  std::uint8_t RfMode;
  std::uint8_t RfBw;
  std::uint8_t CustID_H;  // node id, bits 8 to 15
  std::uint8_t CustID_L;  // node id, bits 0 to 7
  std::uint8_t NetID;
  std::uint8_t Power;
  std::uint8_t SleepTime;
  std::uint8_t BreathTime;
};
