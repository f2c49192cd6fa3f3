resource "zarvok_dns_zone" "localhost" {
  name   = "localhost"
  zone   = "localhost."
  public = true
}

#  serial  refresh  retry  expire  minimum
resource "zarvok_dns_recordset" "localhost-SOA" {
  zone_id = zarvok_dns_zone.localhost.id
  name    = "localhost."
  type    = "SOA"
  ttl     = "86400"
  data    = ["localhost. root.localhost. 20120201 10800 15 604800 10800"]
}

resource "zarvok_dns_recordset" "localhost-NS" {
  zone_id = zarvok_dns_zone.localhost.id
  name    = "localhost."
  type    = "NS"
  ttl     = "86400"
  data    = ["localhost."]
}

resource "zarvok_dns_recordset" "localhost-A" {
  zone_id = zarvok_dns_zone.localhost.id
  name    = "localhost."
  type    = "A"
  ttl     = "86400"
  data    = ["127.0.0.1"]
}
