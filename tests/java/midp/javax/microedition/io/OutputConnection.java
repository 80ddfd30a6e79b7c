package javax.microedition.io;

public interface OutputConnection extends Connection {
  java.io.OutputStream openOutputStream() throws java.io.IOException;
}
