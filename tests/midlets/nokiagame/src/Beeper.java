import com.nokia.mid.sound.Sound;
import com.nokia.mid.sound.SoundListener;

/** Short sound effects through the Nokia sound API. */
public class Beeper implements SoundListener {
    private final Sound sound;
    private int state = Sound.SOUND_UNINITIALIZED;

    public Beeper() {
        sound = new Sound(880, 60L);
        sound.setSoundListener(this);
        sound.setGain(200);
    }

    public void shot() {
        if (state == Sound.SOUND_PLAYING) {
            sound.stop();
        }
        sound.play(1);
    }

    public void release() {
        sound.release();
    }

    public void soundStateChanged(Sound s, int event) {
        state = event;
    }
}
