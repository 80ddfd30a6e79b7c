package samples.gamecanvas;

import javax.microedition.lcdui.Display;
import javax.microedition.midlet.MIDlet;

/** Shows the track and draws one frame on each start. */
public class RunnerMIDlet extends MIDlet {
    private Track track;

    public RunnerMIDlet() {
    }

    protected void startApp() {
        if (track == null) {
            track = new Track(this);
        }
        Display.getDisplay(this).setCurrent(track);
        track.frame();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
