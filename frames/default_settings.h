#pragma once
// The record the window sends from its resource defaults, with which the
// emulated module also starts: the module at 9600 baud without parity,
// 434.00 MHz, 2048 chips, standard mode, 125 kHz, node 0, net 0, power 7,
// sleep 2 s, breath 32 ms.

#include "frames/ModuleSettings.h"
#include "frames/codes.h"

inline constexpr ModuleSettings kDefaultSettings = {
    .Cmd = 0,
    .McuBaudRate = codes::kBaud9600,
    .McuParity = codes::kParityNone,
    .RfFrequency = 434.00,
    .RfFactor = codes::kSpreadingFactor11,
    .RfMode = codes::kModeStandard,
    .RfBw = codes::kBandwidth125kHz,
    .CustID_H = 0,
    .CustID_L = 0,
    .NetID = 0,
    .Power = codes::kPowerHighest,
    .SleepTime = codes::kSleep2s,
    .BreathTime = codes::kBreath32ms,
};
