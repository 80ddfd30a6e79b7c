package javax.microedition.io;

/** Generic connection framework: only the types games hold, for linking and verifying them. */
public interface Connection {
  void close() throws java.io.IOException;
}
