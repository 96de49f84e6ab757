#pragma once
// CXSerial: one serial port, opened by its number, with a receive thread that
// hands every received byte to OnReceiveChar. Abstract: a derived class
// supplies OnReceiveChar and is always destroyed through its own type.

#include <cstdint>

class CXSerial {
 public:
  CXSerial();
  ~CXSerial();  // Close(), then the write lock goes
  CXSerial(const CXSerial&) = delete;
  CXSerial& operator=(const CXSerial&) = delete;

  int IsOpen() const;
  int Open(std::uint32_t port, std::int32_t baud, std::int32_t parity);
  int Close();
  int SetParams(std::int32_t baud, std::int32_t parity);
  int Config(std::uint32_t port, std::int32_t baud, std::int32_t parity);
  int Write(const void* data, std::uint32_t len);

  // Called on the receive thread, once per received byte, in arrival order.
  virtual void OnReceiveChar(std::uint8_t b) = 0;

  // ... protected/private members: StartThread, StopThread, ThreadProc and the
  // fields are defined by the serial transport.
};

// 1 if port n exists and can be opened now, else 0.
int PortExists(std::uint32_t n);
