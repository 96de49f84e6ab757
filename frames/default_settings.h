#pragma once
// The record the window sends from its resource defaults, with which the
// emulated module also starts: the module at 9600 baud without parity,
// 434.00 MHz, 2048 chips, standard mode, 125 kHz, node 0, net 0, power 7,
// sleep 2 s, breath 32 ms.

#include "frames/ModuleSettings.h"
#include "frames/codes.h"

inline constexpr ModuleSettings kDefaultSettings = {
    .Cmd = 0,
    .McuBaudRate = frames::kBaud9600,
    .McuParity = frames::kParityNone,
    .RfFrequency = 434.00,
    .RfFactor = frames::kSpreadingFactor11,
    .RfMode = frames::kModeStandard,
    .RfBw = frames::kBandwidth125kHz,
    .CustID_H = 0,
    .CustID_L = 0,
    .NetID = 0,
    .Power = frames::kPowerHighest,
    .SleepTime = frames::kSleep2s,
    .BreathTime = frames::kBreath32ms,
};
