// The links of a profile: each checked again before it is drawn (http and https only).
import { linkService, linkText, renderableLink, type ProfileLink } from './profile';

export function ProfileLinks({ links }: { links: ProfileLink[] }) {
  const shown = links.map((l) => ({ link: l, url: renderableLink(l.url) })).filter((x) => x.url !== null);
  if (!shown.length) return null;
  return (
    <ul className="flex flex-wrap gap-3" data-profile-links>
      {shown.map(({ link, url }) => (
        <li key={url!.href}>
          <a
            href={url!.href}
            target="_blank"
            rel="me nofollow ugc noopener noreferrer"
            data-service={linkService(url!.href)}
            className="text-sm text-accent underline-offset-2 hover:underline"
          >
            {linkText(link)}
          </a>
        </li>
      ))}
    </ul>
  );
}
