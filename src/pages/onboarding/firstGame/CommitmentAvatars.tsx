// The three builder faces on the commitment screen. The art is the app's own bundled
// default avatar, tinted per avatar number, so the screen asks no outside host for pictures.
import { avatarHue, DEFAULT_AVATAR_SRC } from '../../../components/kit/Avatar';

export const COMMITMENT_AVATARS = [112, 127, 139] as const;

export function CommitmentAvatars() {
  return (
    <div className="flex -space-x-3" aria-hidden data-testid="commitment-avatars">
      {COMMITMENT_AVATARS.map((n) => (
        <img
          key={n}
          src={DEFAULT_AVATAR_SRC}
          alt=""
          width={40}
          height={40}
          data-avatar={n}
          className="h-10 w-10 rounded-full bg-surface object-cover ring-2 ring-background"
          style={{ filter: `hue-rotate(${avatarHue(`avatar_${n}`)}deg)` }}
        />
      ))}
    </div>
  );
}
